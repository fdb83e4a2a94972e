// RECSHIFT's conversion of DRAVLEN.USR from the old 72-byte records to the
// current 73-byte ones, through DRAVLEN.TMP, in the working directory.
#pragma once
#include <cstdio>

// The whole conversion, its progress and its messages written to `screen`.
// DRAVLEN.USR is replaced only once the converted file is complete and
// synced; on any failure it is left as it was.
void ConvertUserFile(std::FILE* screen);
