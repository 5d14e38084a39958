// A card's live code and the seconds it has left; the only part of a card the clock touches.
// Preact draws the line once; after that the live codes write into it directly: the code on each
// new answer, the seconds and the "low" colour on each tick while the line is in or near the
// window (a line that comes near catches up at once). A tick over a long list is then a handful
// of text writes, and a read at a period's end one write per code, with no render of any card.
// Preact never diffs what is written here: the spans have no children and the class stays the
// same in every render.
import { useLayoutEffect, useRef } from "preact/hooks";
import { LOW_SECONDS, groupCode } from "../code-time";
import type { LiveCodes } from "../live-codes";
import { watchNearView } from "../near-view";

/** Sets an element's one text node (changing its data, not replacing the node); false when unchanged. */
function writeText(element: HTMLElement, text: string): boolean {
  const node = element.firstChild;
  if (node instanceof Text) {
    if (node.data === text) return false;
    node.data = text;
  } else element.append(text);
  return true;
}

export function CodeLine({ id, live }: { id: string; live: LiveCodes }) {
  const box = useRef<HTMLDivElement>(null);
  const code = useRef<HTMLSpanElement>(null);
  const left = useRef<HTMLSpanElement>(null);

  useLayoutEffect(() => {
    const [line, codeSpan, leftSpan] = [box.current, code.current, left.current];
    if (!line || !codeSpan || !leftSpan) return;
    let near = true;
    const paint = () => {
      const now = live.line(id);
      if (!now) return;
      writeText(codeSpan, groupCode(now.code));
      if (!near) return;
      if (writeText(leftSpan, `${now.seconds}s`)) leftSpan.title = `${now.seconds} seconds left`;
      line.classList.toggle("low", now.seconds <= LOW_SECONDS);
    };
    paint();
    const stopLive = live.subscribe(paint);
    const stopNear = watchNearView(line, (isNear) => {
      near = isNear;
      paint();
    });
    return () => {
      stopLive();
      stopNear();
    };
  }, [live, id]);

  return (
    <div class="auth-code" ref={box}>
      <span class="totp" aria-label="One-time code" ref={code} />
      <span class="auth-left" ref={left} />
    </div>
  );
}
