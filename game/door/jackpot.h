// The progressive jackpot shared by all nodes through JACKPOT.DVL.
#pragma once

// Sets Game.Jackpot from the file, creating it at StartingJackpot when
// missing.
void ReadJackpot();
// Re-reads the file and merges this visit's growth (or StartingJackpot
// after a win), holding one exclusive lock from the re-read to the write.
void WriteJackpot();
