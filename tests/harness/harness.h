// The test harness: what a caller and a sysop see of a program run as a BBS
// runs a door.
//
// Screens (screen.h)
//   harness::Screen is an 80x25 terminal (libvterm) fed with the bytes one
//   side received. The caller's screen reads CP437 (the harness's own table in
//   cp437.h: 0x01-0x1F and 0x7F are IBM glyphs, NUL is dropped, BEL BS TAB LF
//   CR ESC act) and, like ANSI.SYS, takes ESC[s / ESC[u as saving and restoring
//   the cursor. Like xterm, PuTTY and web terminals (and unlike ANSI.SYS) it
//   does not home the cursor on ESC[2J, so tests see what most callers see.
//   The console's screen reads UTF-8 (the game transcodes for a UTF-8 locale)
//   and does not home on ESC[2J either.
//     screen.At(row, col)      -> Cell{glyph, fg 0-7, bg 0-7, bold, blink}
//     screen.Text(row, col, n), RowText(row), Cursor(), Find("text")
//     EXPECT_TRUE(screen.Shows(10, 7, "You are out of Time!"));
//     EXPECT_TRUE(screen.RowIs(3, "\u2588\u2588 A"));        // rest of row blank
//     EXPECT_EQ(screen.ForegroundPicture(1, 29, 3), "999");  // bold red = 9
//
// Files (workdir.h)
//   harness::WorkDir dir;                  // fresh temp folder, removed after
//                                          // (kept with DRAVLEN_KEEP_TMP=1)
//   harness::WriteConfig(dir);             // DRAVLEN.CFG: 11 lines, CR LF;
//                                          // ConfigLines{...} changes a line
//   harness::WriteDropfile(dir, harness::DropfileFormat::DoorSys, {});
//                                          // Caller{name, seconds, local, ansi}
//   dir.Write("JACKPOT.DVL", " 10000 \r\n");  dir.Read(..), Lines(..), Exists(..)
//
// User records (user_file.h), coded byte by byte, never by the game's code:
//   dir.Write("DRAVLEN.USR", harness::RecordBytes("JOHN DOE", "03-10-2026", 450, 30, 3));
//   harness::RecordsNamed(dir.Read("DRAVLEN.USR"), "JOHN DOE")[0].handsToday
//   harness::OldRecordBytes(...) for RECSHIFT's 72-byte layout.
//
// Running a program (runner.h)
//
//   Local play (the sysop alone, a forkpty console of 80x25):
//     harness::Program game({.program = "dravlen",
//                            .args = {dir.PathOf("DRAVLEN.CFG"), "/L"},
//                            .workdir = dir.Path()});
//   A caller on an inherited socket (the child gets fd 3):
//     harness::Program game({.program = "dravlen",
//                            .args = {"DRAVLEN.CFG", "-socket", "3"},
//                            .workdir = dir.Path(),
//                            .caller = harness::CallerKind::Socket});
//   A caller on stdio (fd 0/1 are the socket; no console, stderr captured):
//     ... .caller = harness::CallerKind::Stdio, args {"DRAVLEN.CFG", "-stdio"}
//   More descriptors for the child: .inherit = {{5, listeningSocket}}.
//   A caller on a pty that is fd 0-2, as Synchronet, ENiGMA and WWIV run a
//   stdio door (no console; the door's stderr lands on the caller's screen):
//     ... .caller = harness::CallerKind::Pty, args {"DRAVLEN.CFG", "-stdio"}
//   Connect-back (the test listens; TCP on 127.0.0.1, or a Unix socket path):
//     harness::Listener bbs;   // or bbs(dir.PathOf("node1.sock"))
//     ... .args = {"DRAVLEN.CFG", "-connect", bbs.Target()},
//         .caller = harness::CallerKind::ConnectBack, .listenFd = bbs.Fd()
//   Environment: LANG=C.UTF-8, TZ=UTC and DRAVLEN_FAREWELL_SECONDS=0 unless
//   RunOptions::env says else;
//   .env = {{"DRAVLEN_SEED", "42"}, {"DRAVLEN_RETRY_SECONDS", "1"}}.
//   The sysop's own terminal settings: .consoleSettings = mine; read them
//   back, during the run or after it, with game.ConsoleSettings().
//   A command run to its end (no console, stdout and stderr apart):
//     harness::Finished run = harness::RunToEnd({.program = "dravlen-odds",
//                                                .args = {"A", "--json"}});
//     EXPECT_EQ(run.code, 0) << run.err;   // run.out
//
//   Waiting (the children's output is read only inside these waits, for all
//   running programs at once; each returns an AssertionResult whose failure
//   message shows both screens):
//     ASSERT_TRUE(game.WaitForText(harness::Side::Caller, 10, 7, "You are"));
//     ASSERT_TRUE(game.WaitForTextAnywhere(harness::Side::Console, "WINNER!"));
//     ASSERT_TRUE(game.WaitForCell(Side::Caller, 1, 29,
//                                  [](const harness::Cell& c) { return c.blink; }));
//     ASSERT_TRUE(game.WaitFor([&] { return dir.Exists("DRAVLEN.ERR"); }, "the log"));
//     ASSERT_TRUE(game.WaitUntilWaiting());   // asleep in its key wait
//     game.SendCaller("y");  game.SendConsole("\x1b[6~");   // keys
//     ASSERT_TRUE(game.WaitForExit());  EXPECT_EQ(game.ExitCode(), 0);
//   A wait purges the caller's type-ahead: send a key meant for a prompt only
//   after WaitUntilWaiting (the child sleeps in poll having read all that was
//   sent before).
//   game.CallerBytes() / ConsoleBytes() hold every byte received,
//   game.CallerLog() / ConsoleLog() each side's chunks with their arrival times;
//   game.Writes() the child's write calls and bytes so far (its socket send()s
//   left out), which tell one write from two however a side read them;
//   game.HangUpCaller(), EndCallerInput() (the caller stops sending, still
//   reads), HangUpConsole(), Signal(SIGTERM), Freeze()/Thaw().
//   Several Programs may share one WorkDir and run at once (nodes of a BBS).
//
// Faked time (faketime.h), in the child only:
//   harness::FakeClock clock(dir, "2030-01-15 23:58:00");
//   RunOptions::env = clock.Env();  ...  clock.Set(150);  // now 00:00:30
//   FakeTimeEnv("2030-01-15 23:58:00", 60) runs the clock 60 times faster
//   (poll timeouts shrink with it: waits spin; use FakeClock for long waits).
//
// Probes: tests/probes/wait_probe.cpp calls GetKey, WaitKey, Delay and
// ClockTick through the real platform layer; see its usage comment.
#pragma once

#include "tests/harness/cp437.h"
#include "tests/harness/faketime.h"
#include "tests/harness/runner.h"
#include "tests/harness/screen.h"
#include "tests/harness/user_file.h"
#include "tests/harness/workdir.h"
