// DRAVLEN.ERR as the game must leave it after each guard's error ending,
// written out here from the game's documented texts (never from the game's
// own tables).
#pragma once
#include <string>
#include <vector>

namespace harness {

// The number line in the printed-number form, then the guard's lines, each
// ended with CR LF.
inline std::string ErrLog(int error, const std::vector<std::string>& lines) {
  std::string log = "UNEXPECTED ERROR: # " + std::to_string(error) + " \r\n";
  for (const std::string& line : lines) log += line + "\r\n";
  return log;
}

inline const std::vector<std::string> ConfigLog = {
    "Error occured while reading your config file!",
    "Make sure your config file has 10 lines (at least) and",
    "it is setup properly.",
};
inline const std::vector<std::string> DropfileLog = {
    "Error occured while reading your dropfile!",
    "Make sure the dropfile exists, and in the location",
    "you set in the configuration file.",
};
inline const std::vector<std::string> UserFileLog = {
    "Error occured while reading your user file!",
    "More than likely it is corrupt.  Just delete the file",
    "DRAVLEN.USR.  This will delete all of your users from the",
    "game though.",
};
inline const std::vector<std::string> JackpotLog = {
    "Error occured while reading the jackpot file!",
    "More than likely it is corrupt.  Just delete the file",
    "JACKPOT.DVL.  This will reset the jackpot to 10000.",
};
inline const std::vector<std::string> SavingLog = {
    "Error occured while reading and writing your user file!",
    "More than likely this files has become corrupt.",
    "Just delete DRAVLEN.USR file to fix it.  This will delete ",
    "all of your users from the game though.",
};
inline const std::vector<std::string> BulletinsLog = {
    "Error occured while reading your user file and writing the highscore files!",
    "Make sure your config file has the correct pathanmes for the highscore",
    "files.  Also, make sure the paths you set exist.  If the highscore files",
    "are OK, then the problem must lie in your user file.  Just",
    "delete the DRAVLEN.USR file.  This will delete your users from the game",
    "though.",
};

}  // namespace harness
