// Focuses a field once when its screen appears (the autofocus attribute only works on page load).
import { useEffect, useRef } from "preact/hooks";

export function useFocusAtStart<T extends HTMLElement>() {
  const field = useRef<T>(null);
  useEffect(() => field.current?.focus(), []);
  return field;
}
