// Everything drawn: the machine screen, cards, holds, coins, status fields,
// the pay-table panel, the title and instructions screens, the bulletins and
// the farewell.
#pragma once
#include <string>
#include <vector>

#include "common/user_record.h"

// The cabinet and its empty fields.
void DrawMachineScreen();
void DrawKeyPanel();
void ClearSidePanel();

// Cards, holds and coins.
void ShowCard(int position, const std::string& code);
void DrawCard(const std::string& code);
std::string CardPicture(const std::string& code);  // "" for an unknown code
void ShowHold(int position);
void ShowCoins(int previous, int current);

// Status fields.
void ShowJackpot();
void ShowHandsPlayed();
void ShowCredits();
void ShowWinnings(int amount);
void ShowGameState(int clear);

// The pay-table panel and machine title of Variant.
void DrawPayTable();
// The text of pay line `line` (1-10) of machine `variant` on the panel: the
// cursor string and colours, label and five values.
std::string PayTableLine(char variant, int line);

// Title and instructions.
void ShowTitleScreen();
void ShowInstructions();

// Top-ten bulletins and the farewell.
struct TopTenEntry {
  std::string Name;  // the record's 50-character name field
  std::string Date;  // MM-DD-YYYY, or "NEVER     "
  float Score = 0;
};
// Keeps the ten best while reading: a record later in the file goes above an
// equal score.
void RankIntoTopTen(TopTenEntry list[10], const UserRecord& record);
void EmptyTopTen(TopTenEntry list[10]);
std::string PlainBulletin(const TopTenEntry list[10], const std::string& date);
std::string AnsiBulletin(const TopTenEntry list[10], const std::string& date);
// Ranks every player of DRAVLEN.USR and writes both bulletins, under the
// guard in force.
void WriteTopTenBulletins();
[[noreturn]] void Farewell();
