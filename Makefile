# SPDX-License-Identifier: GPL-3.0-or-later
# Set-up and everyday commands. Each installs the Debian packages it needs first (scripts/install-deps.sh).
#   make run    builds the program only and starts it
#   make test   builds the program and the tests, runs every test
#   make bench  builds the program and the benchmarks, runs them
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

BUILD_WINDOWS ?= build-windows
BUILD_WEB ?= build-web
# CTEST_ARGS narrows the tests of make test, e.g. -LE e2e.
CTEST_ARGS ?=
.PHONY: run test test-asan test-debian13 bench package clean soak windows test-windows web test-web

# A build folder configured by `make run` alone has no tests; `make test` and `make bench` switch theirs on, and
# `make run` then keeps the folder as it is and still builds nothing but the program.
run:
	@bash scripts/install-deps.sh run
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); fi
	cmake --build $(BUILD) -j $(JOBS) --target oeltropfen
	./$(BUILD)/oeltropfen

test:
	@bash scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	bash scripts/run-tests.sh $(BUILD) $(CTEST_ARGS)

test-asan:
	@bash scripts/install-deps.sh test
	cmake -S . -B $(BUILD_ASAN) -DBUILD_TESTING=ON -DOELTROPFEN_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	$(SANITIZER_ENV) bash scripts/run-tests.sh $(BUILD_ASAN)

# The same build and tests on Debian 13 in a root of its own, made with debootstrap and kept between runs (as root;
# scripts/test-debian13.sh). DEBIAN13_CTEST_ARGS narrows the tests, e.g. -LE e2e; MONKEY_* set in the environment
# reach the randomised user there.
DEBIAN13_CTEST_ARGS ?=
test-debian13:
	@bash scripts/install-deps.sh debian13
	JOBS=$(JOBS) bash scripts/test-debian13.sh $(DEBIAN13_CTEST_ARGS)

# Windows, cross-built here: MinGW-w64 and a Qt, libjpeg-turbo and GoogleTest built from Debian's sources, kept under
# /var/cache/oeltropfen/windows and made anew when their versions or options change (as root; scripts/windows-*.sh).
# `make windows` builds the program and $(BUILD_WINDOWS)/Oeltropfen-<version>-windows-x64.zip and .msi;
# `make test-windows` builds the tests too and runs them, the ZIP's program and the MSI under Wine on Xvfb.
windows:
	@bash scripts/install-deps.sh windows
	JOBS=$(JOBS) bash scripts/windows-build.sh $(BUILD_WINDOWS) program

test-windows:
	@bash scripts/install-deps.sh windows-test
	JOBS=$(JOBS) bash scripts/windows-build.sh $(BUILD_WINDOWS) tests
	bash scripts/windows-test.sh $(BUILD_WINDOWS)

# The browser, built in a Debian 13 root of its own with Debian's emscripten against a Qt and libjpeg-turbo built
# there from Debian 13's sources, kept under /var/cache/oeltropfen/web and made anew when their versions or options
# change (as root; scripts/web-*.sh). `make web` builds $(BUILD_WEB)/oeltropfen.html (the page with everything
# inside), $(BUILD_WEB)/server/ (the same in separate files for a web server) and $(BUILD_WEB)/LIESMICH.txt.
web:
	@bash scripts/install-deps.sh web
	JOBS=$(JOBS) bash scripts/web-build.sh $(BUILD_WEB)

# The page in headless Chromium from a file, on a desktop's screen and on an iPad's, its left panel held against the
# Linux program's ($(BUILD)'s, built here if need be), then in WebKitGTK and in Firefox (screenshots in
# $(BUILD_WEB)/shots).
# Debian's own Python, which has Selenium. Then the model's tests under Node.
test-web:
	@bash scripts/install-deps.sh web-test
	@bash scripts/install-deps.sh test
	JOBS=$(JOBS) bash scripts/web-build.sh $(BUILD_WEB)
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); fi
	cmake --build $(BUILD) -j $(JOBS) --target oeltropfen
	mkdir -p $(BUILD_WEB)/shots
	bash tests/web/linux_left_panel.sh ./$(BUILD)/oeltropfen $(BUILD_WEB)/shots/linux-left-panel.png
	/usr/bin/python3 tests/web/test_chromium.py $(BUILD_WEB)/oeltropfen.html $(BUILD_WEB)/shots \
	  $(BUILD_WEB)/shots/linux-left-panel.png
	xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 tests/web/test_webkit.py $(BUILD_WEB)/oeltropfen.html \
	  $(BUILD_WEB)/shots
	/usr/bin/python3 tests/web/test_firefox.py $(BUILD_WEB)/oeltropfen.html $(BUILD_WEB)/shots
	bash scripts/web-model-test.sh $(BUILD_WEB)

# --- Reliability: sanitizer options, soak -------------------------------------------------------------------
# Leaks of system libraries (fontconfig, Qt plugins, X) are suppressed by name; our own code never is.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/reliability/lsan-system.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SOAK_SECONDS   ?= 600
SOAK_SEQUENCES ?= 100000

# Ten minutes of spray/clear cycles in the real program under Xvfb with its memory sampled, then the monkey
# with ten times the most sequences of `make test` and no time budget, from a seed that changes every run (printed on
# failure).
soak:
	@bash scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target oeltropfen test_monkey
	bash scripts/soak.sh $(BUILD) $(SOAK_SECONDS)
	MONKEY_SEQUENCES=$(SOAK_SEQUENCES) MONKEY_BUDGET_SECONDS=0 MONKEY_SEED=$$(date +%s) QT_QPA_PLATFORM=offscreen \
		$(BUILD)/tests/monkey/test_monkey --gtest_filter='MonkeyRun.*'

bench:
	@bash scripts/install-deps.sh bench
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); fi
	cmake -S . -B $(BUILD) -DOELTROPFEN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target oeltropfen benchmarks
	bash scripts/run-bench.sh $(BUILD)

# The Debian package, $(BUILD)/oeltropfen_<version>_<arch>.deb.
package:
	@bash scripts/install-deps.sh package
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS); fi
	cmake --build $(BUILD) -j $(JOBS) --target oeltropfen
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_WINDOWS) $(BUILD_WEB)
