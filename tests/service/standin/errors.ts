// An error answer of the service: status, code, and extra fields of the error body.
export class ServiceError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(`${status} ${code}`);
    this.name = "ServiceError";
  }
}

export function fail(status: number, code: string, extra: Record<string, unknown> = {}): never {
  throw new ServiceError(status, code, extra);
}
