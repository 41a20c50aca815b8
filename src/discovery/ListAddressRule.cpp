/*
 * Sorts addresses into kinds and decides by kind what a source may list. KindOfAddress() serves
 * both sides: PlaceOfSource() turns the source's own address into a place, and MayList() weighs
 * that place against the kind of the listed address.
 */
#include "discovery/ListAddressRule.h"

namespace velmora::discovery {

namespace {

bool In(std::uint32_t address, std::uint32_t network, int prefix) {
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
    return (address & mask) == network;
}

}  // namespace

AddressKind KindOfAddress(std::uint32_t address) {
    if (In(address, 0x7F000000, 8)) {
        return AddressKind::loopback;
    }
    if (In(address, 0x0A000000, 8) || In(address, 0xAC100000, 12) || In(address, 0xC0A80000, 16)) {
        return AddressKind::privateNetwork;
    }
    if (In(address, 0x00000000, 8) || In(address, 0xA9FE0000, 16) || In(address, 0xE0000000, 4) ||
        In(address, 0xF0000000, 4)) {
        return AddressKind::neverListed;  // this network, link-local, multicast, reserved
    }
    return AddressKind::publicUnicast;
}

SourcePlace PlaceOfSource(std::uint32_t sourceAddress) {
    switch (KindOfAddress(sourceAddress)) {
        case AddressKind::loopback:
            return SourcePlace::thisMachine;
        case AddressKind::privateNetwork:
            return SourcePlace::privateNetwork;
        case AddressKind::publicUnicast:
        case AddressKind::neverListed:
            break;
    }
    // A source whose own address is of the neverListed kind also ends here, with the narrowest
    // rights.
    return SourcePlace::publicNetwork;
}

bool MayList(SourcePlace source, std::uint32_t listed) {
    switch (KindOfAddress(listed)) {
        case AddressKind::publicUnicast:
            return true;
        case AddressKind::privateNetwork:
            return source != SourcePlace::publicNetwork;
        case AddressKind::loopback:
            return source == SourcePlace::thisMachine;
        case AddressKind::neverListed:
            break;
    }
    return false;
}

}  // namespace velmora::discovery
