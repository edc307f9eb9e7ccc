#!/usr/bin/env bash
# A measurement as a pupil makes it (tools/measurement_attempt.sh). A spray whose drops cannot be measured is
# tried again with a fresh program, up to three times; any other failure fails at once.
for attempt in 1 2 3; do
  echo "== attempt $attempt"
  bash "$(dirname "$0")/tools/measurement_attempt.sh" "$@"
  status=$?
  [ "$status" -ne 3 ] && exit "$status"
done
echo "three sprays in a row gave no drop that could be measured"
exit 1
