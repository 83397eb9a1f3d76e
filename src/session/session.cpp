/*
 * Builds the session, giving the connection and link the shared voltage scale.
 */
#include "session.h"

Session::Session()
    : m_connection(m_voltageScale), m_link(m_connection, m_latestReads, m_voltageScale)
{
}
