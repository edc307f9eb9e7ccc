#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test of one build folder: unit and widget tests offscreen, end-to-end tests under Xvfb (CTest label e2e).
set -euo pipefail
# run-tests.sh [BUILD [CTEST ARGUMENTS...]]
build=${1:-build}
shift || true
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
