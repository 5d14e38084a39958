// Long lists draw only the rows near the window. Every row has the same height, and padding above
// and below the drawn rows stands in for the others, so the list keeps the scroll height of all its
// rows and a scroll bar that means what it shows.
import type { RefObject } from "preact";
import { useCallback, useLayoutEffect, useRef, useState } from "preact/hooks";

/** Rows `from` (included) to `to` (excluded). */
export interface RowSpan {
  from: number;
  to: number;
}

/** Where the list stands: its top edge against the viewport's, and the viewport's height (pixels). */
export interface ListPlace {
  listTop: number;
  viewportHeight: number;
}

/** The rows to draw: those inside the viewport, and `spare` more on each side. */
export function rowSpan(place: ListPlace, rowPx: number, count: number, spare: number): RowSpan {
  const firstSeen = Math.floor(-place.listTop / rowPx);
  const lastSeen = Math.ceil((place.viewportHeight - place.listTop) / rowPx);
  const from = Math.min(Math.max(firstSeen - spare, 0), count);
  const to = Math.min(Math.max(lastSeen + spare, from), count);
  return { from, to };
}

/** The span to draw so that row `index` is among the drawn rows, keeping the span's size. */
export function spanAround(span: RowSpan, index: number, count: number, spare: number): RowSpan {
  if (index >= span.from && index < span.to) return span;
  const size = Math.max(span.to - span.from, 2 * spare + 1);
  const from = Math.max(0, Math.min(index - spare, count - size));
  return { from, to: Math.min(count, from + size) };
}

export interface WindowedRows<E extends HTMLElement> {
  /** Put on the list element: the rows are its children, in order, starting at `from`. */
  ref: RefObject<E>;
  from: number;
  to: number;
  /** Put on the list element: the padding standing in for the rows not drawn. */
  style: { paddingTop: string; paddingBottom: string };
  /** Draws row `index` and scrolls it into view (as little as needed). */
  reveal(index: number): void;
}

/**
 * Draws `count` rows of `rowPx` pixels each (the style sheet must give every row that height): the
 * visible ones and `spare` more above and below, kept up to date on scrolling and resizing.
 */
export function useWindowedRows<E extends HTMLElement>(count: number, rowPx: number, spare = 8): WindowedRows<E> {
  const ref = useRef<E>(null);
  const [span, setSpan] = useState<RowSpan>(() => rowSpan({ listTop: 0, viewportHeight: window.innerHeight }, rowPx, count, spare));
  const toReveal = useRef<number | null>(null);

  const measure = useCallback(() => {
    const list = ref.current;
    if (!list || toReveal.current !== null) return;
    const next = rowSpan({ listTop: list.getBoundingClientRect().top, viewportHeight: window.innerHeight }, rowPx, count, spare);
    setSpan((was) => (was.from === next.from && was.to === next.to ? was : next));
  }, [count, rowPx, spare]);

  const from = Math.min(span.from, count);
  const to = Math.min(Math.max(span.to, from), count);

  // After every render: what is above the list may have grown or shrunk, or the rows changed.
  useLayoutEffect(() => {
    const index = toReveal.current;
    toReveal.current = null;
    if (index !== null) ref.current?.children[index - from]?.scrollIntoView({ block: "nearest" });
    measure();
  });

  useLayoutEffect(() => {
    // Captured, so a scrolling box around the list counts as well as the page.
    const options = { capture: true, passive: true } as const;
    window.addEventListener("scroll", measure, options);
    window.addEventListener("resize", measure);
    return () => {
      window.removeEventListener("scroll", measure, options);
      window.removeEventListener("resize", measure);
    };
  }, [measure]);

  const reveal = useCallback(
    (index: number) => {
      if (index < 0 || index >= count) return;
      toReveal.current = index;
      // A new object even when the span stays, so the list renders and the effect above scrolls.
      setSpan((was) => ({ ...spanAround(was, index, count, spare) }));
    },
    [count, spare],
  );

  return {
    ref,
    from,
    to,
    style: { paddingTop: `${from * rowPx}px`, paddingBottom: `${(count - to) * rowPx}px` },
    reveal,
  };
}
