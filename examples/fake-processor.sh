#!/bin/sh
# Stands in for a real fileecho processor: records what it was asked to send in sent.log.
# Usage: fake-processor.sh FILE ECHO DESCRIPTION
[ -r "$1" ] || { echo "fake-processor: no such file: $1" >&2; exit 1; }
printf '%s  sent %s to %s: %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" "$2" "$3" >> sent.log
