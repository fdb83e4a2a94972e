// The machine the player stands at, one hand, the daily money rule, Double Down.
#pragma once

void RunGame(int argc, char** argv);
void MainLoop();
void PlayHand();
void CheckMoney();
[[noreturn]] void OutOfMoney();
void DoubleDown();
