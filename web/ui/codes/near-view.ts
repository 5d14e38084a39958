// Whether an element is in or near the window (half a window above or below), through one shared
// IntersectionObserver. Code lines use it so that a clock tick writes only the seconds someone can
// see; a line catches up the moment it comes near. Without an observer everything counts as near.
type Told = (near: boolean) => void;

const watched = new WeakMap<Element, Told>();
let observer: IntersectionObserver | null = null;

function shared(): IntersectionObserver {
  observer ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) watched.get(entry.target)?.(entry.isIntersecting);
    },
    { rootMargin: "50% 0px" },
  );
  return observer;
}

/** Tells `told` whenever `element` comes near the window or leaves it; returns the stop. */
export function watchNearView(element: Element, told: Told): () => void {
  if (typeof IntersectionObserver === "undefined") return () => undefined;
  watched.set(element, told);
  shared().observe(element);
  return () => {
    shared().unobserve(element);
    watched.delete(element);
  };
}
