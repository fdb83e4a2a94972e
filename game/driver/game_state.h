// The program-wide state of the game and the other records that live for the
// whole run. Every part of the game reads and writes them directly.
#pragma once
#include <string>

#include "common/user_record.h"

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
  bool StartingUp = false;    // start-up before the title: no status line, no time limit, no save
  bool VisitStarted = false;  // the title screen is up: every way out saves from here on
  bool MoneyRuleDone = false; // CheckMoney has run (the day's counters are current)
  bool Leaving = false;       // SaveAndLeave has begun: a watch that fires now only ends the wait
  bool WaitEnded = false;     // a watch fired while Leaving: the current wait returns at once
};

extern GameState Game;

// Resets Game to its state before start-up step 1 (all numbers 0, texts empty).
void ResetGameState();
