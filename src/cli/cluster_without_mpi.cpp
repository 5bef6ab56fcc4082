// SPDX-License-Identifier: MIT
// orlim-cli built without MPI (ORLIM_WITH_MPI off): no job can be joined. The search refuses
// --mpi before it gets here, and join() is the only way to a Cluster, so the members below it
// are never reached; they exist so that the search links the same either way.
#include <stdexcept>

#include "cli/cluster.h"

namespace orlim::cli {

bool Cluster::available() noexcept { return false; }

std::unique_ptr<Cluster> Cluster::join() { throw std::runtime_error("this orlim-cli was built without MPI"); }

Cluster::~Cluster() = default;

std::int64_t Cluster::sum(std::int64_t value) const { return value; }

void Cluster::sendMatch(std::string_view, std::span<const std::uint8_t, 32>) const {}

void Cluster::sendValue(Tag, std::int64_t) const {}

bool Cluster::stopArrived() const { return false; }

bool Cluster::receive(Message&, bool) const { return false; }

void Cluster::stopAll() const {}

}  // namespace orlim::cli
