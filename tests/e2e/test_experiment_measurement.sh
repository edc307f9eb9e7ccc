#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measurement as a pupil makes it (tools/measurement_attempt.sh). A spray whose drops cannot be measured well
# enough is tried again with a fresh program; any other failure fails at once. A spray that gives no suitable drop
# costs only seconds, one whose drop turns out unsuitable late costs minutes: attempts go on while a whole one still
# fits in the test's time limit.
start=$SECONDS
for attempt in $(seq 12); do
  echo "== attempt $attempt ($((SECONDS - start)) s)"
  bash "$(dirname "$0")/tools/measurement_attempt.sh" "$@"
  status=$?
  [ "$status" -ne 3 ] && exit "$status"
  [ $((SECONDS - start)) -gt 1400 ] && break
done
echo "no spray in $attempt attempts gave a drop that could be measured"
exit 1
