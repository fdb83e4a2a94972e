#!/bin/sh
# Starts DRAVLEN for Magicka, which runs a door with two arguments of its
# own: the node number and the caller's socket. For a caller on SSH the
# "socket" is 1, the door's own standard output: then the caller is on
# standard input and output. Magicka writes door32.sys into node<N>/.
#
#   magicka.sh NODE SOCKET             (the door's command in Magicka)
#
# Set the paths below (or DRAVLEN_GAME_DIR, DRAVLEN_PROGRAM and MAGICKA_DIR
# in the BBS's environment). MAGICKA_DIR is the folder that holds node1/,
# node2/, ...; by default the folder Magicka starts the door in.
game_dir=${DRAVLEN_GAME_DIR:-/srv/bbs/doors/dravlen}
program=${DRAVLEN_PROGRAM:-/usr/bin/dravlen}
magicka_dir=${MAGICKA_DIR:-$PWD}

node=$1
socket=$2
dropfile=$magicka_dir/node$node/door32.sys
cd "$game_dir" || exit 0
if [ "$socket" = 1 ]; then
  exec "$program" door.cfg -D "$dropfile" -stdio
fi
exec "$program" door.cfg -D "$dropfile" -socket "$socket"
