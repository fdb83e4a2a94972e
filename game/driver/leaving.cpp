// Leaving: the visit saved, then the farewell. A second entry never saves
// again.
#include "game/driver/leaving.h"

#include "game/door/saving.h"
#include "game/driver/game_state.h"
#include "game/screens/screens.h"

void SaveAndLeave() {
  if (Game.Phase == VisitPhase::Leaving) {
    Game.WaitEnded = true;
    return;
  }
  SaveVisit();
  Farewell();
}
