# The two set-up commands of a fresh machine: `make demo` and `make test`.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all build test demo clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	@echo "make demo: the report run is not built yet, so there is no demo to run."
	@echo "The qav command so far offers: qav --help, qav --version."
	@$(BUILD)/qav --version
	@exit 1

clean:
	rm -rf $(BUILD)
