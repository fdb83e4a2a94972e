// The program-wide state of the game and the other records that live for the
// whole run. Every part of the game reads and writes them directly.
#pragma once
#include <string>

#include "common/user_record.h"

// Where the run stands. The phases follow each other in this order (a visit
// may leave from the title, before the money rule); what each means for
// saving is written beside it.
enum class VisitPhase {
  BeforeStartUp,  // nothing read yet
  StartingUp,     // start-up before the title: no status line, no time limit; a hang-up or a
                  // stop signal ends the program, and nothing is saved
  Visit,          // the title screen is up: every way out saves the visit from here on; the day's
                  // counters are still those of the stored LastPlayed, so a save on another day
                  // counts no hands today
  MoneyRuleDone,  // CheckMoney has run: the day's counters are current and saved as they stand
  Leaving,        // the save has begun: a watch that fires now only ends the wait (WaitEnded), so
                  // a visit is never saved twice
};

struct GameState {
  std::string CrLf;           // line end sent to the caller after a line: CR LF
  std::string Version;        // "2.7", shown on the machine and title screens
  float StartTime = 0;        // seconds after midnight at start-up; moved back 86400 after midnight
  char Variant = 'A';         // letter of the current machine, 'A'-'F'
  float CoinsPlayed = 0;      // coins in for the hand about to be dealt, 0-5
  float LastCoinsPlayed = 0;  // CoinsPlayed of the previous hand (its coin highlight)
  float Credits = 0;          // the player's money during the visit, whole dollars
  std::string Deck;           // the cards not on the table, two characters a card
  std::string Hand[6];        // the five cards on the table, positions 1-5 (0 unused)
  short Held[6] = {};         // 1 = the card at that position is held, 1-5 (0 unused)
  float WinLine = 0;          // pay line of the last win, 0 = no win
  int WinAmount = 0;          // dollars won by the last hand
  int Jackpot = 0;            // the progressive jackpot as this node sees it
  int JackpotDelta = 0;       // this visit's growth: +1 a hand; -StartingJackpot once the jackpot was won
  float LastShownMinutes = 0; // minutes left last written to the status line
  float TimedOut = 0;         // 1 once the caller was dropped for inactivity
  UserRecord Player;          // the current player's record

  // Not part of the saved game: where the run stands.
  VisitPhase Phase = VisitPhase::BeforeStartUp;
  bool WaitEnded = false;     // a watch fired while Leaving: the current wait returns at once
};

extern GameState Game;

// From the title on (Visit, MoneyRuleDone, Leaving): the visit is saved on
// every way out.
inline bool VisitUnderWay() { return Game.Phase >= VisitPhase::Visit; }

// Resets Game to its state before start-up step 1 (all numbers 0, texts empty).
void ResetGameState();
