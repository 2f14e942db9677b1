# Two entry points: `make run` and `make test`. Both install what is missing first.
RELEASE_DIR := build/release
TEST_DIR    := build/test
JOBS        ?= $(shell nproc)
# ccache, where installed, lets several checkouts share compiled objects.
LAUNCHER    := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

WINDOWS_DIR := build/windows
WINDOWS_GUI_DIR := build/windows-gui

.PHONY: deps release-configure build run test-build test bench fuzz clean windows windows-test windows-qt windows-gui \
  windows-gui-test

deps:
	@scripts/install-deps.sh

# The programs, with the viewer and its resources beside pvdesk, and nothing else: a newcomer's
# first `make run` does not wait for the tests, benchmarks and fuzz replays (`make test` builds
# those in its own tree, `make bench` the benchmarks here).
PROGRAMS    := pvdesk Albumscope pvdisc

release-configure: deps
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) >/dev/null

build: release-configure
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target $(PROGRAMS)

run: build
	@if [ -x $(RELEASE_DIR)/bin/pvdesk ]; then exec $(RELEASE_DIR)/bin/pvdesk; \
	 else echo "pvdesk is not built yet; programs so far:"; ls $(RELEASE_DIR)/bin; fi

# Sanitizer build with clang so the fuzz targets (libFuzzer) build in the same tree;
# CTest runs the unit tests and each fuzz target for a few seconds.
test-build: deps
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DPV_SANITIZE=ON -DPV_FUZZ=ON $(LAUNCHER) >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

test: test-build
	@cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# pvdisc.exe for 64-bit Windows in build/windows/bin, cross-built with MinGW-w64 (its runtime
# linked in, so it runs on its own).
windows:
	@scripts/install-deps.sh windows
	@cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPV_CORE_ONLY=ON \
	  -DPV_LINUX_PVDISC=$(CURDIR)/$(TEST_DIR)/bin/pvdisc $(LAUNCHER) >/dev/null
	@cmake --build $(WINDOWS_DIR) -j $(JOBS) --target pvdisc

# The Windows build's tests under Wine, and its images beside the Linux pvdisc's. Now and then
# Wine fails to start a program at all; such a test gets a second run.
windows-test: windows test-build
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)
	@cd $(WINDOWS_DIR) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# Qt, libjpeg-turbo, libexif and libpng for Windows, built from Debian's sources once into
# ~/.cache/pictorvale-mingw and reused after (the first time takes about an hour of CPU).
windows-qt:
	@scripts/install-deps.sh windows
	@nice -n 19 scripts/windows-deps.sh

# pvdesk.exe and Albumscope.exe with all they load in build/windows-gui/bin, a folder that runs as
# it is, and packed into one zip file beside it.
windows-gui: windows-qt
	@cmake -S . -B $(WINDOWS_GUI_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64-shared.cmake \
	  "-DPV_MINGW_PREFIXES=$$(scripts/windows-deps.sh --prefixes)" \
	  -DPV_LINUX_PVDISC=$(CURDIR)/$(TEST_DIR)/bin/pvdisc $(LAUNCHER) >/dev/null
	@cmake --build $(WINDOWS_GUI_DIR) -j $(JOBS) --target pvdesk Albumscope pvdisc
	@cd $(WINDOWS_GUI_DIR) && cpack -G ZIP >/dev/null && ls -1 $(CURDIR)/$(WINDOWS_GUI_DIR)/Pictorvale-*-windows-x64.zip

# Their tests under Wine (on an X server without a screen), beside the Linux programs.
windows-gui-test: windows-gui test-build
	@cmake --build $(WINDOWS_GUI_DIR) -j $(JOBS)
	@cd $(WINDOWS_GUI_DIR) && xvfb-run -a -s "-screen 0 1280x800x24" \
	  ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

bench: release-configure
	@cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bin/bench_*; do echo "== $$b"; $$b; done

# Longer fuzzing of one target: make fuzz TARGET=fuzz_album SECONDS=300
FUZZ_OUT = $(TEST_DIR)/fuzz-out/$(TARGET:fuzz_%=%)
fuzz: test-build
	@mkdir -p $(FUZZ_OUT)
	@$(TEST_DIR)/bin/$(TARGET) -max_total_time=$(or $(SECONDS),60) -artifact_prefix=$(FUZZ_OUT)/ \
	  $(FUZZ_OUT) tests/fuzz/corpus/$(TARGET:fuzz_%=%)

clean:
	rm -rf build
