# Set-up and everyday commands. `make run` and `make test` install what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-asan bench package clean soak

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/oeltropfen

test: build
	bash scripts/run-tests.sh $(BUILD)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -DOELTROPFEN_SANITIZE=ON -DOELTROPFEN_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	$(SANITIZER_ENV) bash scripts/run-tests.sh $(BUILD_ASAN)

# --- Reliability: sanitizer options, soak -------------------------------------------------------------------
# Leaks of system libraries (fontconfig, Qt plugins, X) are suppressed by name; our own code never is.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/reliability/lsan-system.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SOAK_SECONDS   ?= 600
SOAK_SEQUENCES ?= 100000

# Ten minutes of spray/clear cycles in the real program under Xvfb with its memory sampled, then the monkey
# with ten times the sequences of `make test`, from a seed that changes every run (printed on failure).
soak: build
	bash scripts/soak.sh $(BUILD) $(SOAK_SECONDS)
	MONKEY_SEQUENCES=$(SOAK_SEQUENCES) MONKEY_SEED=$$(date +%s) QT_QPA_PLATFORM=offscreen \
		$(BUILD)/tests/monkey/test_monkey --gtest_filter='MonkeyRun.*'

bench: build
	bash scripts/run-bench.sh $(BUILD)

# The Debian package, $(BUILD)/oeltropfen_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
