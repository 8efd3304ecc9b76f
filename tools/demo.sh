#!/bin/sh
# Runs the program on the bundled sample dictionary.
build=${1:-build}
"$build/kotomaru"
echo "(exit status $?)"
"$build/kotomaru" -m
"$build/kotomaru" -i
exit 0
