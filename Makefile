# Two commands: `make run` builds and starts the program, `make test` builds and runs every test.
# `make fuzz` builds the fuzz targets with clang in build-fuzz; scripts/fuzz.sh runs them.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build fuzz

run: build
	./$(BUILD)/pelidor

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

FUZZ_BUILD ?= build-fuzz

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPELIDOR_FUZZ=ON \
		-DPELIDOR_TESTS=OFF -DPELIDOR_BENCH=OFF -DPELIDOR_PCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target pelidor_fuzz
