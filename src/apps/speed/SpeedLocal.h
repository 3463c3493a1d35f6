#pragma once
// The local side of the speed test: a listener that lets other copies of the program
// measure their network to this computer (port 47201, only while the panel's box is
// ticked), and what this computer tells the user to type on the other one.
//
// The listener serves only peers on a local network (loopback, the private and
// link-local ranges, or a subnet of one of this computer's interfaces); any other peer is
// closed at once, with at most one log line a minute. Each served connection is held for
// a bounded time (the hello within 5 s, at most 30 s of data, 60 s of echo), at most 8 at
// a time, and what it receives goes into one fixed 64 KiB buffer that nobody reads.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace pelidor {

// Starts listening (UI thread); true when a listener runs. False with the system's
// sentence when the port cannot be opened.
bool StartPartnerListener(QString& error);
// Stops the listener and ends every served connection at its next check; safe when idle.
void StopPartnerListener();
bool PartnerListenerActive();
// Connections being served now.
int PartnerClientCount();

// This computer's name and the IPv4 address to type on the other computer. The address
// is the name's first IPv4 address; when the name gives only loopback, the source address
// of the default route; empty when there is none.
QString LocalIPv4Address(QString& name);
// The same for a given name (an empty name gives an empty address).
QString LocalIPv4AddressOf(const QString& name);

namespace testing {
// Replaces the listener's rule of which peers it serves (an empty rule restores it), so that
// a test on loopback can play a peer from elsewhere; also forgets when it last logged a refusal.
void SetPartnerPeerRule(std::function<bool(quint32 peer)> rule);
}  // namespace testing

}  // namespace pelidor
