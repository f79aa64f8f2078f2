/**
 * A confirmation before an action that moves money. The confirm button is
 * named for what it does and stays busy (and unpressable) while the action
 * runs; Escape or "取消" closes without doing anything.
 */
import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import type { ReactNode } from 'react';

export interface ConfirmDialogProps {
  isOpen: boolean;
  title: string;
  children?: ReactNode;
  confirmLabel: string;
  destructive?: boolean;
  busy?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ isOpen, title, children, confirmLabel, destructive, busy = false, onConfirm, onCancel }: ConfirmDialogProps) {
  return (
    <Modal isOpen={isOpen} onClose={onCancel} isDismissable={!busy} isKeyboardDismissDisabled={busy} placement="center">
      <ModalContent role="alertdialog">
        <ModalHeader>{title}</ModalHeader>
        <ModalBody className="text-small">{children}</ModalBody>
        <ModalFooter>
          <Button variant="flat" onPress={onCancel} isDisabled={busy}>
            取消
          </Button>
          <Button color={destructive ? 'danger' : 'primary'} onPress={onConfirm} isDisabled={busy} isLoading={busy}>
            {confirmLabel}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
