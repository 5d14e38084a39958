// The host of a server address as the screens show it: the host name, and the port when it has one.

export function serverHost(server: string): string {
  try {
    return new URL(server).host;
  } catch {
    return server;
  }
}
