# The two set-up commands of a fresh machine: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all build test demo clean deps-build deps-test

all: build

# Each job first installs the Debian packages it needs that are missing (see the script).
deps-build deps-test:
	@bash tools/install-deps $(@:deps-%=%)

build: deps-build
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The main job on the bundled demo project, in a copy inside the build folder (the
# repository copy stays untouched): a parallel report with self analysis over all five
# applications.
DEMO = $(BUILD)/demo

demo: build
	rm -rf $(DEMO)
	cp -R examples/demo $(DEMO)
	$(BUILD)/qav run --apps 1,2,3,4,5 --self-analysis --start-folder $(DEMO)
	@echo
	@cat $(DEMO)/output/Demo_Sync_D1_repstats.txt
	@echo
	@echo "Report files: $(abspath $(DEMO))/output/"
	@echo "System log:   $(abspath $(DEMO))/Demo_Sync_D1_syslog.txt"

clean:
	rm -rf $(BUILD)
