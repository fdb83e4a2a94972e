// The program-wide records.
#include "game/driver/game_state.h"

GameState Game;

void ResetGameState() { Game = GameState{}; }
