#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo as the installed validator judges it, offline: any error (E:) or warning (W:) fails, but
# for the ones accepted below with their reason. Info lines (I:) are printed for reading. Given an installed tree
# (the unpacked package), the metainfo is judged there together with the desktop file and icons it names.
# Usage: test_metainfo.sh METAINFO|TREE
set -uo pipefail
what=$1
# The project has no homepage; AppStream 1.0 asks for one, and none is invented to please it.
accepted='^ *W: [^ ]+: url-homepage-missing$'

if [ -d "$what" ]; then
  report=$(appstreamcli validate-tree --no-net "$what" 2>&1)
else
  report=$(appstreamcli validate --no-net "$what" 2>&1)
fi
status=$?
echo "$report"
if ! grep -q 'Validation \(was successful\|failed\)' <<<"$report"; then
  echo "FAIL: no verdict from $(appstreamcli --version) (exit status $status)"
  exit 1
fi
findings=$(grep -E '^ *[EW]: ' <<<"$report")
unaccepted=$(grep -vE "$accepted" <<<"$findings" | grep .)
if [ -n "$unaccepted" ]; then
  echo "FAIL: errors or warnings:"
  echo "$unaccepted"
  exit 1
fi
if [ -z "$findings" ] && [ "$status" -ne 0 ]; then
  echo "FAIL: exit status $status without a finding"
  exit 1
fi
[ -n "$findings" ] && echo "accepted: no homepage to name"
echo "ok:   no error and no warning from $(appstreamcli --version) but those accepted"
