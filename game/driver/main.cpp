// DRAVLEN: a video-poker door.
#include "game/driver/play.h"

int main(int argc, char** argv) {
  RunGame(argc, argv);
  return 0;
}
