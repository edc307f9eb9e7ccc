# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux end-to-end tests' helpers, for the Windows checks under Wine. Wine starts programs more slowly than
# Linux does, so every wait may take up to two minutes unless E2E_PATIENCE says otherwise.
E2E_PATIENCE=${E2E_PATIENCE:-120}
# Debian's 64-bit Wine loader, which runs the Windows programs of the checks.
wine=/usr/lib/wine/wine64
e2e_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e" && pwd)
source "$e2e_tests/lib.sh"
source "$e2e_tests/tools/experiment.sh"
source "$e2e_tests/ui_lib.sh"
