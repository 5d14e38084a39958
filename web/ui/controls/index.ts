export { Form, type FormProps } from "./Form";
export { WholeNumberField, type WholeNumberFieldProps } from "./WholeNumberField";
