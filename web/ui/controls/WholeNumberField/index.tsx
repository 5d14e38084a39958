// A number field for a whole number within a range. WebKitGTK keeps memory behind each number field
// that has min, max or step attributes, even after the field is gone, so a screen that held one
// grew the web process every time it was opened. This field has none of them: it gives the range
// to the field's own validity instead, which the surrounding form checks as it would any constraint.
import type { JSX } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";
import { wholeNumberProblem } from "./range";

export interface WholeNumberFieldProps extends Omit<JSX.InputHTMLAttributes<HTMLInputElement>, "type" | "min" | "max" | "step" | "ref"> {
  min: number;
  max: number;
}

export function WholeNumberField({ min, max, onInput, ...rest }: WholeNumberFieldProps) {
  const field = useRef<HTMLInputElement>(null);
  const check = (input: HTMLInputElement) => input.setCustomValidity(wholeNumberProblem(input.value, min, max) ?? "");
  // After every drawing too: a value set by the screen must be checked as well as a typed one.
  useLayoutEffect(() => {
    if (field.current) check(field.current);
  });
  return (
    <input
      {...rest}
      ref={field}
      type="number"
      inputMode="numeric"
      onInput={(event) => {
        check(event.currentTarget);
        onInput?.call(event.currentTarget, event);
      }}
    />
  );
}
