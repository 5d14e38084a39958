// The login the 10,000-item benchmarks fill an account with: number i of the series.
export function benchLogin(i: number): Record<string, unknown> {
  return {
    v: 2,
    type: "login",
    title: `Account number ${i}`,
    fields: { username: `user${i}@example.org`, password: `pw-${i}-${"x".repeat(20)}` },
    uris: [{ uri: `https://site${i % 500}.example.com/login`, match: "domain" }],
    updatedAt: "2026-01-02T00:00:00.000Z",
  };
}
