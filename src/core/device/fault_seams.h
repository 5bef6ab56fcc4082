// SPDX-License-Identifier: MIT
// Seams through which a test makes a device build or call go wrong on purpose. They are weak
// and only test binaries define them: in the programs they do not exist and are skipped.
#pragma once

#include <string>

namespace orlim::device::seam {

/** Options added to the kernel's build: a test builds it with a wrong constant. */
[[gnu::weak]] std::string extraBuildOptions();

/** Asked before each enqueue of a batch, by the call's name: an error code to fail it with, or 0. */
[[gnu::weak]] int enqueueResult(const char* call);

}  // namespace orlim::device::seam
