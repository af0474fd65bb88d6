# Thin wrapper around CMake so that two commands do everything.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
# Seconds each fuzz target runs in `make fuzz` (all targets run side by side).
FUZZ_SECONDS ?= 30
# Targets to run; empty runs every fuzz/*_fuzz.cpp.
FUZZ_TARGETS ?=

.PHONY: all run test bench deps release clean format fuzz fuzz-seeds

all: release

deps:
	@scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	@if [ -x $(RELEASE_DIR)/tools/vl_demo_pack ]; then $(RELEASE_DIR)/tools/vl_demo_pack demo $(RELEASE_DIR)/data.win; fi
	cd $(RELEASE_DIR) && ./vantaloom

test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_TESTS=ON -DVL_SANITIZE=ON -DVL_WERROR=ON \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@echo "Benchmarks built in $(BENCH_DIR)/bench"

# libFuzzer targets (clang-14, ASan and UBSan) in their own build folder.
fuzz:
	@scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Rewrites the committed seed corpora from the game-file builder.
fuzz-seeds: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_TESTS=ON -DVL_SANITIZE=ON -DVL_WERROR=ON \
		-DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
	cmake --build $(TEST_DIR) -j $(JOBS) --target vl_fuzz_seeds vl_demo_pack
	# The compiler's seeds are hand-written source texts: keep them.
	find fuzz/corpus -mindepth 1 -maxdepth 1 ! -name compile -exec rm -rf {} +
	$(TEST_DIR)/fuzz/vl_fuzz_seeds fuzz/corpus
	$(TEST_DIR)/tools/vl_demo_pack demo fuzz/corpus/gamefile/demo.win

format:
	find src tests bench tools fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
