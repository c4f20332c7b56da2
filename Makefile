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
# applications. Where the desktop program was built, the same run is made by it, which then
# draws the run's summary window without a display and saves it beside the statistics file.
# Then the desktop program opens on that copy when there is a display ($$DISPLAY or
# $$WAYLAND_DISPLAY); without one (CI) the command that would is printed.
DEMO = $(BUILD)/demo
DEMO_RUN = --apps 1,2,3,4,5 --self-analysis --start-folder $(DEMO)
DEMO_PICTURE = $(abspath $(DEMO))/output/Demo_Sync_D1_summary_report.png

demo: build
	rm -rf $(DEMO)
	cp -R examples/demo $(DEMO)
	@if [ -x "$(BUILD)/qav-gui" ]; then \
		echo "$(BUILD)/qav-gui --summary-picture $(DEMO_PICTURE) $(DEMO_RUN)"; \
		QT_QPA_PLATFORM=offscreen $(BUILD)/qav-gui --summary-picture $(DEMO_PICTURE) $(DEMO_RUN); \
	else \
		echo "$(BUILD)/qav run $(DEMO_RUN)"; \
		$(BUILD)/qav run $(DEMO_RUN); \
	fi
	@echo
	@cat $(DEMO)/output/Demo_Sync_D1_repstats.txt
	@echo
	@echo "Report files: $(abspath $(DEMO))/output/"
	@echo "System log:   $(abspath $(DEMO))/Demo_Sync_D1_syslog.txt"
	@if [ -f "$(DEMO_PICTURE)" ]; then echo "Summary picture: $(DEMO_PICTURE)"; fi
	@echo
	@gui="$(abspath $(BUILD))/qav-gui"; \
	if [ ! -x "$$gui" ]; then \
		echo "The desktop program was not built (Qt 6 was not found)."; \
	elif [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		echo "Opening the desktop program on the demo project (close it to finish)"; \
		cd "$(abspath $(DEMO))" && "$$gui" || \
			echo "The desktop program could not open on this display; the demo run is done."; \
	else \
		echo "No display here. To open the desktop program on the demo project, run:"; \
		echo "    cd $(abspath $(DEMO)) && $$gui"; \
	fi

clean:
	rm -rf $(BUILD)
