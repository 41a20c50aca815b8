#pragma once

#include <cstdint>

namespace velmora::discovery {

// A list picks the addresses we send queries to, so what a source may list depends on where it
// is: one on a public address only public unicast addresses; one on a private address also
// private ones; one on loopback, or a file, also loopback ones. Link-local, multicast,
// 0.0.0.0/8, 240.0.0.0/4 and the broadcast address come from no list. Addresses in host order.

enum class AddressKind { publicUnicast, privateNetwork, loopback, neverListed };

AddressKind KindOfAddress(std::uint32_t address);

enum class SourcePlace { publicNetwork, privateNetwork, thisMachine };

// Where a source reached at the address is; a file is on this machine.
SourcePlace PlaceOfSource(std::uint32_t sourceAddress);

bool MayList(SourcePlace source, std::uint32_t listed);

}  // namespace velmora::discovery
