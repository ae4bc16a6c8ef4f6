# make run    installs what is missing, builds the app and what it links, starts it
# make test   installs what is missing, builds the app and every test, runs every test
# make bench  builds the benchmarks (they print figures; see README)
# make fuzz   builds the coverage-guided fuzzer of the Orvane compiler and runs it (needs clang)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test app build bench fuzz deps configure clean

deps:
	@bash scripts/install-deps

# A compiler cache, where the machine has one, keeps the build of a fresh clone
# short: paths are read from the clone's root, so clones in other folders share it.
CCACHE := $(shell command -v ccache 2>/dev/null)
LAUNCHER := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

# The app alone: no test, fuzz or benchmark target.
app: configure
	@cmake --build $(BUILD) --target quorvel -j $(JOBS)

# Everything the tests need, the app included.
build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: app
	./$(BUILD)/host/quorvel

# Real-window tests open at once: three per four jobs from eight jobs on, one per two jobs below
# that, and two from two jobs on (see host/CMakeLists.txt). The windows' slots come on top of the
# jobs. A window test keeps most of a core busy (the page, its software compositing and the
# driver), and the window tests hold most of the suite's CPU time, so on two cores two windows
# keep both cores busy to the end, where a single one would leave a core idle while the window
# tests run one after another; a third made each window test take 1.5 to 2.6 times as long on
# two cores. On eight cores the window tests took about 2,300 s of one window each, so four at
# once bounded the run at about 576 s; with six at once that bound is gone and the run is bound by
# its CPU alone (each window test then takes longer: ctest 580 s against 577 with four). Six at
# once need every window test to wait for what the page shows, not for frames.
WINDOWS ?= $(shell j=$(JOBS); echo $$(( j >= 8 ? j * 3 / 4 : (j >= 4 ? j / 2 : (j >= 2 ? 2 : 1)) )))
CTEST_JOBS := $(shell j=$(JOBS); w=$(WINDOWS); echo $$(( j + w < 2 * j ? j + w : 2 * j )))

test: build
	@printf '{"version":{"major":1,"minor":0},"local":[{"windows":[{"id":"0","slots":%s}]}]}\n' \
	  $(WINDOWS) > $(BUILD)/windows.json
	cd $(BUILD) && ctest --output-on-failure -j $(CTEST_JOBS) --resource-spec-file windows.json

bench: configure
	@cmake --build $(BUILD) --target benchmarks -j $(JOBS)

fuzz: configure
	@cmake --build $(BUILD) --target fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD)
