#!/bin/sh
# Starts DRAVLEN for WWIV 5, which runs a door in its own BBS or temp
# directory: this enters the game directory first, where the players and the
# jackpot are kept, then hands the dropfile and the connection on.
#
#   wwiv.sh DROPFILE CONNECTION...     e.g. as the chain's command line
#   /srv/bbs/doors/dravlen/wwiv.sh %C -stdio
#
# Set the two paths below (or DRAVLEN_GAME_DIR and DRAVLEN_PROGRAM in the
# BBS's environment).
game_dir=${DRAVLEN_GAME_DIR:-/srv/bbs/doors/dravlen}
program=${DRAVLEN_PROGRAM:-/usr/bin/dravlen}

dropfile=$1
shift
# A dropfile named relative to the BBS's folder, found from the game's.
case $dropfile in
  /*) ;;
  *) dropfile=$PWD/$dropfile ;;
esac
cd "$game_dir" || exit 0
exec "$program" door.cfg -D "$dropfile" "$@"
