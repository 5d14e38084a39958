// Whether an action is running, for the card buttons that wait for it. A long list has two such
// buttons per card; re-rendering every card's actions twice per action (and per clock read) cost
// more than the read itself, so the buttons follow the flag by setting `disabled` themselves.
import { createContext, type RefObject } from "preact";
import { useContext, useLayoutEffect, useRef, useState } from "preact/hooks";

export class BusyFlag {
  private value = false;
  private readonly listeners = new Set<() => void>();

  get busy(): boolean {
    return this.value;
  }

  set(busy: boolean): void {
    if (busy === this.value) return;
    this.value = busy;
    for (const listener of this.listeners) listener();
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

export const BusyContext = createContext(new BusyFlag());

/**
 * A ref for a button that is disabled while an action runs. The button is rendered without a
 * `disabled` prop, so Preact leaves the property to this hook.
 */
export function useDisabledWhileBusy(): RefObject<HTMLButtonElement> {
  const flag = useContext(BusyContext);
  const button = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    const element = button.current;
    if (!element) return;
    const follow = () => {
      element.disabled = flag.busy;
    };
    follow();
    return flag.subscribe(follow);
  }, [flag]);
  return button;
}

/** Whether an action runs, for a component that is drawn again when it changes (a rare one). */
export function useBusy(): boolean {
  const flag = useContext(BusyContext);
  const [busy, setBusy] = useState(flag.busy);
  useLayoutEffect(() => {
    const follow = () => setBusy(flag.busy);
    follow();
    return flag.subscribe(follow);
  }, [flag]);
  return busy;
}
