# Storvella POS: the commands of the README.
BUILD_DIR ?= build
# Compile jobs from the cores and the free memory (scripts/build-jobs); JOBS=n overrides.
JOBS ?= $(shell ./scripts/build-jobs)
DEV_CLOUD_PORT ?= 8787

# Every address the program uses points at the local cloud on this machine.
export STORVELLA_CLOUD_URL ?= http://127.0.0.1:$(DEV_CLOUD_PORT)
export STORVELLA_UPDATE_MANIFEST_URL ?= http://127.0.0.1:$(DEV_CLOUD_PORT)/updates/manifest.json
export STORVELLA_PROBE_FALLBACK ?= 127.0.0.1:$(DEV_CLOUD_PORT)

.PHONY: all deps configure build build-run run test bench screens clean

# What `make run` starts: the program (which builds its library `app` along) and the
# local cloud. The tests, the sanitizer copy of the core, the benchmarks and the screens
# tool are left to `make test`, `make bench` and `make screens`.
RUN_TARGETS = storvella_pos storvella_dev_cloud

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(RUN_TARGETS)

run: build-run
	./scripts/run-local $(BUILD_DIR) $(DEV_CLOUD_PORT)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# A PNG of every screen, desktop and narrow, English and Hindi, in $(BUILD_DIR)/screens.
screens: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target storvella_screens
	QT_QPA_PLATFORM=offscreen ./scripts/with-runtime-dir $(BUILD_DIR)/storvella_screens $(BUILD_DIR)/screens

# The generated-business benchmarks, then the realistic business beside the bare floor
# (scripts/bench-realistic: generates build/bench-data/realistic.db once, ~1.6 GB).
bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do \
	  case "$$b" in */bench_realistic) continue ;; esac; \
	  [ -x "$$b" ] && "$$b" || exit 1; \
	done
	JOBS=$(JOBS) ./scripts/bench-realistic $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
