#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A measurement as a pupil makes it (tools/measurement_attempt.sh). A spray whose drops cannot be measured well
# enough is tried again with a fresh program, up to five times; any other failure fails at once.
for attempt in 1 2 3 4 5; do
  echo "== attempt $attempt"
  bash "$(dirname "$0")/tools/measurement_attempt.sh" "$@"
  status=$?
  [ "$status" -ne 3 ] && exit "$status"
done
echo "five sprays in a row gave no drop that could be measured"
exit 1
