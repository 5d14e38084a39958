// Counts what the main page renders, through Preact's public `options.vnode` hook (the harness page
// exposes `options`): every element a component's render returns is created once per render, so
// counting elements by tag, class and label counts the renders of the components that draw them.
import type { Page } from "playwright-core";

export interface RenderCounts {
  /** Elements created since the counting started (or was reset), keyed like `li.auth-card` or `button[Rename GitHub]`. */
  read(): Promise<Record<string, number>>;
  reset(): Promise<void>;
}

export async function countRenders(page: Page): Promise<RenderCounts> {
  await page.evaluate(() => {
    type VNode = { type: unknown; props: { class?: unknown; "aria-label"?: unknown } };
    const scope = globalThis as unknown as { __harnessPreactOptions: { vnode?: (v: VNode) => void }; __renderCounts: Map<string, number> };
    const options = scope.__harnessPreactOptions;
    scope.__renderCounts = new Map();
    const before = options.vnode;
    options.vnode = (vnode) => {
      if (typeof vnode.type === "string") {
        const { class: classes, "aria-label": label } = vnode.props;
        let key = vnode.type;
        if (typeof classes === "string" && classes !== "") key += `.${classes.split(" ").join(".")}`;
        if (typeof label === "string") key += `[${label}]`;
        scope.__renderCounts.set(key, (scope.__renderCounts.get(key) ?? 0) + 1);
      }
      before?.(vnode);
    };
  });
  return {
    read: () => page.evaluate(() => Object.fromEntries((globalThis as unknown as { __renderCounts: Map<string, number> }).__renderCounts)),
    reset: () => page.evaluate(() => (globalThis as unknown as { __renderCounts: Map<string, number> }).__renderCounts.clear()),
  };
}
