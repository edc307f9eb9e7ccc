# Set-up and everyday commands. `make run` and `make test` install what is missing first.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-asan bench package clean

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
	bash scripts/run-tests.sh $(BUILD_ASAN)

bench: build
	bash scripts/run-bench.sh $(BUILD)

# The Debian package, $(BUILD)/oeltropfen_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
