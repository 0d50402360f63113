// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds a virtual folder without freezing the window: the pipeline runs on a worker
// thread while the window keeps painting under a busy cursor. Clicks and keys meant for
// the window are held back (the tree must not change under the run), except Esc, which
// cancels; dialogs the run opens (a password prompt) stay usable.
class QWidget;
class VFDirectoryGenerator;

enum class PipelineOutcome { Done, Failed, Cancelled };

// Runs Prepare, Run and Flush of the pipeline and waits for them, answering `window`'s
// events meanwhile. Failed leaves the pipeline's last error; Cancelled after Esc.
[[nodiscard]] PipelineOutcome RunPipelineInBackground(VFDirectoryGenerator& head, QWidget* window);
