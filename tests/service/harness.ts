// Test scaffolding: a fresh stand-in per test, and after each scenario the checks that hold for
// every one: the stand-in had no fault of its own, and no known plaintext secret reached it.
import { afterEach, beforeEach, expect } from "vitest";
import { ManualClock } from "./standin/clock";
import { startStandIn, type StandIn, type StandInOptions } from "./standin/server";

export interface Scenario {
  service: StandIn;
  clock: ManualClock;
}

export function useStandIn(options: Omit<StandInOptions, "clock"> = {}): Scenario {
  const scenario = {} as Scenario;
  beforeEach(async () => {
    scenario.clock = new ManualClock(Date.now());
    scenario.service = await startStandIn({ ...options, clock: scenario.clock });
  });
  afterEach(async () => {
    const service = scenario.service;
    try {
      expect(service.internalErrors().map((e) => e.error)).toEqual([]);
      expect(service.scanCanaries()).toEqual([]);
    } finally {
      await service.close();
    }
  });
  return scenario;
}
