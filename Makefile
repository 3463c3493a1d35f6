# Two commands: `make run` builds and starts the program, `make test` builds and runs every test.
# `make fuzz` builds the fuzz targets with clang in build-fuzz; scripts/fuzz.sh runs them.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps build fuzz sanitize sanitize-bench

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
# Precompiled headers take a clean fuzz build from 6.5 to 4.8 minutes on two cores; several
# working trees that share one ccache build better with FUZZ_PCH=OFF (see CMakeLists.txt).
FUZZ_PCH ?= ON

fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPELIDOR_FUZZ=ON \
		-DPELIDOR_TESTS=OFF -DPELIDOR_BENCH=OFF -DPELIDOR_PCH=$(FUZZ_PCH) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target pelidor_fuzz

# `make sanitize`: the program and every test built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own, then every test run; the first
# finding ends its test program. Reports from Qt and the system libraries are
# suppressed by tests/sanitize/*.supp, each entry with its reason.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_JOBS ?= 4
SANITIZE_ENV = ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$(CURDIR)/tests/sanitize/ubsan.supp

sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DPELIDOR_SANITIZE=ON -DPELIDOR_PCH=OFF -DPELIDOR_BENCH=OFF >/dev/null
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(SANITIZE_JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(SANITIZE_JOBS)

# `make sanitize-bench`: every bench (and the program, which ListMemoryBench starts) built
# with the same checks in the same folder, then each bench run once, small and quick
# (bench/run-quick.sh); a bench that does not end with exit code 0 fails the target.
sanitize-bench: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DPELIDOR_SANITIZE=ON -DPELIDOR_PCH=OFF -DPELIDOR_BENCH=ON >/dev/null
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(SANITIZE_JOBS) --target benches pelidor
	$(SANITIZE_ENV) bash bench/run-quick.sh $(SANITIZE_BUILD)/bench
