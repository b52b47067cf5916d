#include "connectivity_probe.h"

#include <QNetworkProxy>
#include <QTcpSocket>

TcpConnectivityProbe::TcpConnectivityProbe(QString host, quint16 port)
    : m_host(std::move(host))
    , m_port(port)
{
}

bool TcpConnectivityProbe::reachable()
{
    QTcpSocket socket;
    // No proxy: the question is whether this machine reaches the host itself.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(m_host, m_port);
    // No time-out of our own: the resolver's and the kernel's limits apply.
    const bool connected = socket.waitForConnected(-1);
    socket.abort();
    return connected;
}
